# Object and class records, callbacks, setting and reading values, the
# destroy protocol, the live-object registry, rectangle objects and geometry.
list(APPEND TS_SOURCES ts_class.cpp ts_object.cpp ts_callback.cpp ts_values.cpp ts_destroy.cpp
     ts_live.cpp ts_rectobj.cpp)
