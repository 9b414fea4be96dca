kestrow_module(kestrow_shell shell kestrow_app_core PkgConfig::GTK PkgConfig::WEBKIT PkgConfig::BROTLIDEC)
target_link_libraries(kestrow_shell PUBLIC kestrow_embedded)
