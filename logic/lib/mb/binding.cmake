# The converter library binding (mbxlate).
list(APPEND MB_LIBS mbxlate_api)
