# The runner end to end on the real engine against the tests' own HTTP server.
quillan_test(tst_ScriptRunner SOURCES tst_ScriptRunner.cpp LIBS quillan_execution)
