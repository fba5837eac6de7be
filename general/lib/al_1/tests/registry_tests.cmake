# Tests of: Environment root and registry layer (Windows only: list sources under WIN32).
