# Tests of the allocator.
