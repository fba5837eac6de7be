# Tests of: Buffered streams.
