# Shared environments: tenant files and states, the trust lists and the
# file-access check.
list(APPEND AL1_SOURCES al_saas.cpp al_saas_access.cpp)
