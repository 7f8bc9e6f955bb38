# tests of the settings store are added here
