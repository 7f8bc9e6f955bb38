quillan_test(tst_SettingsStore SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_SettingsStore.cpp LIBS quillan_execution)
quillan_test(tst_RunSettings SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_RunSettings.cpp LIBS quillan_execution)
