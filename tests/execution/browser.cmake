# The browser on the real engine, offscreen, against the tests' own HTTP server.
quillan_test(tst_WebEngineBrowser SOURCES tst_WebEngineBrowser.cpp LIBS quillan_execution)
quillan_test(tst_TestHttpServer SOURCES tst_TestHttpServer.cpp)
quillan_test(tst_PageWaiter SOURCES tst_PageWaiter.cpp LIBS quillan_execution)
quillan_test(tst_AskedNavigations SOURCES tst_AskedNavigations.cpp LIBS quillan_execution)
# Forms, fields and links that a page builds late, waited for on the real engine.
quillan_test(tst_ElementWait SOURCES tst_ElementWait.cpp LIBS quillan_execution)
# Pictures of a page without a view, from the engine's printing.
quillan_test(tst_PrintedPageCamera SOURCES tst_PrintedPageCamera.cpp LIBS quillan_printed_camera)
# The day's report of a journal, opened in the real engine: what it shows, and that it stays inert.
quillan_test(tst_JournalReport SOURCES tst_JournalReport.cpp LIBS quillan_execution)
