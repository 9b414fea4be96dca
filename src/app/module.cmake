# The headless part of the host: dispatcher, command table and the bodies' bindings.
# run, setup and the window live above it, in host/, with the shell.
kestrow_module(kestrow_app_core app kestrow_platform kestrow_database kestrow_sql_commands kestrow_backup
  kestrow_diagnostics kestrow_mcp_status kestrow_config)
# The table's rows are generated from the command catalogue (cmake/commands.cmake).
add_dependencies(kestrow_app_core kestrow_command_rows)
