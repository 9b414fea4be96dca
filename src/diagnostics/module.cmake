find_package(OpenSSL REQUIRED)
kestrow_module(kestrow_diagnostics diagnostics kestrow_platform CURL::libcurl OpenSSL::Crypto)
