# Checks that a build-time link address has the referral form:
#   http://HOST/r/?u=NNNNNNN&l=http://LANDING-HOST/
# where HOST and LANDING-HOST lie in one domain (the last two labels of a name,
# or the whole address for an IP host; a port is allowed on either).
# Stops the configure step with a message naming the variable when it does not.

function(korvane_check_referral_address variable value)
  set(host "[A-Za-z0-9.-]+(:[0-9]+)?")
  set(form "^http://(${host})/r/\\?u=([0-9]+)&l=http://(${host})/$")
  if(NOT value MATCHES "^http://")
    set(problem "it must start with http://")
  elseif(NOT value MATCHES "^http://${host}/r/\\?u=")
    set(problem "the host must be followed by /r/?u=")
  elseif(NOT value MATCHES "^http://${host}/r/\\?u=[0-9][0-9][0-9][0-9][0-9][0-9][0-9]&l=")
    set(problem "/r/?u= must be followed by a seven-digit account id and &l=")
  elseif(NOT value MATCHES "${form}")
    set(problem "the landing page after &l= must be a site root of the form http://host/")
  else()
    _korvane_domain(redirector "${CMAKE_MATCH_1}")
    _korvane_domain(landing "${CMAKE_MATCH_4}")
    if(NOT redirector STREQUAL landing)
      set(problem "the redirector (${redirector}) and the landing page (${landing}) must lie in one domain")
    endif()
  endif()
  if(DEFINED problem)
    message(FATAL_ERROR "${variable} is not a referral address: ${problem}.\n  ${variable}=${value}")
  endif()
endfunction()

# The registrable part of a host: the address itself for an IPv4 host,
# otherwise its last two labels. The port is dropped and case is ignored.
function(_korvane_domain out hostport)
  string(REGEX REPLACE ":[0-9]+$" "" host "${hostport}")
  string(TOLOWER "${host}" host)
  if(NOT host MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    string(REGEX REPLACE "^.*\\.([^.]+\\.[^.]+)$" "\\1" host "${host}")
  endif()
  set(${out} "${host}" PARENT_SCOPE)
endfunction()
