# Tests of the resource files.
