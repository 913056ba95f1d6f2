#pragma once

#include <string>
#include <vector>

// The local web site (site.py) on 127.0.0.1:port, with its request log; the
// same site over TLS, with a certificate no one trusts, on TlsPort().
class TestSite {
public:
    struct Request {
        std::string method;
        std::string target;
        std::string host;
        std::string headerNames;
        std::string cookie;
        std::string body;
    };

    explicit TestSite(int port);
    ~TestSite();
    TestSite(const TestSite&) = delete;
    TestSite& operator=(const TestSite&) = delete;

    int TlsPort() const { return tlsPort_; }
    std::vector<Request> Requests() const;
    int Count(const std::string& target) const;
    // Runs the main loop until `target` has been requested `times` times in all.
    bool WaitFor(const std::string& target, int times = 1) const;

private:
    std::string log_;
    int pid_ = -1;
    int tlsPort_ = 0;
};
