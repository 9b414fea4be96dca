# The lowest module: it links only outside libraries, never another module of ours.
kestrow_module(kestrow_platform platform SQLite::SQLite3 CURL::libcurl)
