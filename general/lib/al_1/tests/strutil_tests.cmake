# Tests of the number, string and path helpers.
