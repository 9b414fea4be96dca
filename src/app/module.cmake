# The headless part of the host: dispatcher, command table and the bodies' bindings.
# run, setup and the window live above it, in host/, with the shell.
kestrow_module(kestrow_app_core app kestrow_platform kestrow_database)
target_link_libraries(kestrow_app_core PUBLIC kestrow_diagnostics kestrow_mcp_status)
target_link_libraries(kestrow_app_core PUBLIC kestrow_config)
