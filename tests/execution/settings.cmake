quillan_test(tst_SettingsStore SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_SettingsStore.cpp LIBS quillan_execution)
