# Composite and constraint records, and the class records of every kind of
# toolkit object with their resource lists.
list(APPEND TS_SOURCES ts_composite.cpp ts_classtable.cpp)
