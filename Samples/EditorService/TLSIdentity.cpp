/*
 * Makes a P-256 key and a certificate signed with that same key, then keeps both as PEM text. The
 * constructor does all the work and throws when a step it checks fails, so a finished object holds
 * both texts. The OpenSSL objects live only during construction.
 */
#include "Samples/EditorService/TLSIdentity.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace samples {

namespace {

// The deleter is part of the type, so the pointer stores no function and frees its object on
// exceptions too.
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

std::string pemOf(const std::function<int(BIO*)>& write) {
    Owned<BIO, BIO_free_all> bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1) throw std::runtime_error("cannot write PEM");
    char* bytes = nullptr;
    // The bytes belong to the BIO and have no terminating zero, so they are copied by length
    // before it is freed.
    long length = BIO_get_mem_data(bio.get(), &bytes);
    return std::string(bytes, static_cast<std::size_t>(length));
}

} // namespace

TLSIdentity::TLSIdentity(const std::vector<std::string>& dnsNames) {
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    Owned<X509, X509_free> certificate(X509_new());
    if (!key || !certificate || dnsNames.empty()) throw std::runtime_error("cannot make a TLS identity");
    // Versions count from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // Starting an hour in the past tolerates clocks that run slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7 * 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(dnsNames[0].c_str()),
                               -1, -1, 0);
    // The issuer is a copy of the subject, so the common name must be added first.
    X509_set_issuer_name(certificate.get(), name);

    std::string alternativeNames;
    // Two names "a" and "b" give "DNS:a,DNS:b".
    for (const auto& dnsName : dnsNames) alternativeNames += (alternativeNames.empty() ? "DNS:" : ",DNS:") + dnsName;
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
    for (const auto& [extension, value] : {std::pair<int, std::string>{NID_subject_alt_name, alternativeNames},
                                           {NID_basic_constraints, "critical,CA:TRUE"}}) {
        Owned<X509_EXTENSION, X509_EXTENSION_free> made(
            X509V3_EXT_conf_nid(nullptr, &context, extension, value.c_str()));
        // The certificate takes its own copy, so the extension is freed each round.
        if (!made || X509_add_ext(certificate.get(), made.get(), -1) != 1)
            throw std::runtime_error("cannot add a certificate extension");
    }
    // The signature covers everything set above, so later changes would invalidate it.
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("cannot sign");

    certificate_ = pemOf([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate.get()); });
    // Without a cipher the key is written unencrypted.
    privateKey_ = pemOf(
        [&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
}

} // namespace samples
