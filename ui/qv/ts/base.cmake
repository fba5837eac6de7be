# Quarks and the built-in names, the error stream, resource types,
# converters and the resource database.
list(APPEND TS_SOURCES ts_quark.cpp ts_error.cpp ts_value.cpp ts_rmtype.cpp ts_rmconv.cpp
     ts_rmdb.cpp)
