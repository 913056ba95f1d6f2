# Runs the referral-address check on good and bad addresses, each in its own
# cmake process so that a fatal error can be seen.
#   cmake -DMODULE=.../ReferralAddress.cmake -P referral_address_test.cmake

set(good
  "http://go.example.com/r/?u=1234567&l=http://union.example.com/"
  "http://go.example.com/r/?u=0000000&l=http://example.com/"
  "http://GO.Example.com/r/?u=1234567&l=http://www.example.COM/"
  "http://127.0.0.1:47311/r/?u=1234567&l=http://127.0.0.1:47312/"
  "http://go.example.com:8080/r/?u=7654321&l=http://www.example.com/")

# address | words the message must contain
set(bad
  "https://go.example.com/r/?u=1234567&l=http://union.example.com/|must start with http://"
  "go.example.com/r/?u=1234567&l=http://union.example.com/|must start with http://"
  "http://go.example.com/?u=1234567&l=http://union.example.com/|followed by /r/?u="
  "http://go.example.com/r/?u=123456&l=http://union.example.com/|seven-digit account id"
  "http://go.example.com/r/?u=12345678&l=http://union.example.com/|seven-digit account id"
  "http://go.example.com/r/?u=12a4567&l=http://union.example.com/|seven-digit account id"
  "http://go.example.com/r/?u=1234567|seven-digit account id"
  "http://go.example.com/r/?u=1234567&l=http://union.example.com|site root"
  "http://go.example.com/r/?u=1234567&l=http://union.example.com/page|site root"
  "http://go.example.com/r/?u=1234567&l=https://union.example.com/|site root"
  "http://go.example.com/r/?u=1234567&l=http://union.example.com/&x=1|site root"
  "http://go.example.com/r/?u=1234567&l=http://evil.example.net/|one domain"
  "http://127.0.0.1:47311/r/?u=1234567&l=http://127.0.0.2/|one domain"
  "http://go.example.com/r/?u=1234567&l=http://example.com.evil.org/|one domain")

set(failures 0)
function(check address expect_ok words)
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/referral_case.cmake"
       "include(\"${MODULE}\")\nkorvane_check_referral_address(TEST_URL [==[${address}]==])\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P "${CMAKE_CURRENT_BINARY_DIR}/referral_case.cmake"
                  RESULT_VARIABLE result ERROR_VARIABLE output)
  if(expect_ok AND NOT result EQUAL 0)
    message(SEND_ERROR "rejected a good address ${address}:\n${output}")
  elseif(NOT expect_ok AND result EQUAL 0)
    message(SEND_ERROR "accepted a bad address ${address}")
  elseif(NOT expect_ok)
    string(FIND "${output}" "${words}" at)
    string(FIND "${output}" "TEST_URL is not a referral address" named)
    if(at EQUAL -1 OR named EQUAL -1)
      message(SEND_ERROR "the message for ${address} does not say '${words}':\n${output}")
    endif()
  endif()
endfunction()

foreach(address IN LISTS good)
  check("${address}" TRUE "")
endforeach()
foreach(entry IN LISTS bad)
  string(FIND "${entry}" "|" bar REVERSE)
  string(SUBSTRING "${entry}" 0 ${bar} address)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${entry}" ${after} -1 words)
  check("${address}" FALSE "${words}")
endforeach()
