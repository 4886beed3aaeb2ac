#pragma once

#include <string>
#include <vector>

namespace samples {

// A self-signed certificate and its private key, made when constructed, for
// loopback servers that speak TLS in tests. The certificate is its own
// authority: a client that trusts certificatePEM() accepts it for the names
// it was made for.
class TLSIdentity {
public:
    // `dnsNames` become the certificate's subject alternative names (the
    // first also its common name).
    explicit TLSIdentity(const std::vector<std::string>& dnsNames = {"localhost"});

    const std::string& certificatePEM() const { return certificate_; }
    const std::string& privateKeyPEM() const { return privateKey_; }

private:
    std::string certificate_;
    std::string privateKey_;
};

} // namespace samples
