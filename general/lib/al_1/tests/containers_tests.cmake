# Tests of: Containers and small helpers.
