# The protocol's intrusive containers: hash table, list, tree, where-used table.
list(APPEND DS1_SOURCES ds_lhash.cpp ds_llist.cpp ds_tree.cpp ds_wused.cpp)
