# The runner end to end on the real engine against the tests' own HTTP server.
quillan_test(tst_ScriptRunner SOURCES tst_ScriptRunner.cpp LIBS quillan_execution)
# The runner, the browser and the page waiter together, one user of the page at a time.
quillan_test(tst_BrowserSession SOURCES tst_BrowserSession.cpp LIBS quillan_execution)
