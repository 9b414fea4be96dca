kestrow_module(kestrow_shell shell kestrow_app_core PkgConfig::GTK PkgConfig::WEBKIT PkgConfig::BROTLIDEC)
