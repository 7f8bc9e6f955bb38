# The data side of a run and the script format: pure logic on real files, no browser.
quillan_test(tst_ScriptLine SOURCES tst_ScriptLine.cpp LIBS quillan_execution)
quillan_test(tst_Script SOURCES tst_Script.cpp LIBS quillan_execution)
quillan_test(tst_Conversions SOURCES tst_Conversions.cpp LIBS quillan_execution)
quillan_test(tst_TextFile SOURCES tst_TextFile.cpp LIBS quillan_execution)
quillan_test(tst_RunData SOURCES tst_RunData.cpp LIBS quillan_execution)
quillan_test(tst_DataConsumption SOURCES tst_DataConsumption.cpp LIBS quillan_execution)
# One data file split among the tasks of a job, and a split cut short.
quillan_test(tst_DataFileShards SOURCES tst_DataFileShards.cpp LIBS quillan_execution)
# The journal's lines and its housekeeping of day files and pictures.
quillan_test(tst_RunJournal SOURCES tst_RunJournal.cpp LIBS quillan_execution)
