# Build settings that no run-time switch may change. Modules append theirs here.
