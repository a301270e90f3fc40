// Folders: where the instrument finds its resources and keeps its settings.
//
// Implements: the home directory (the folder that holds Zindle.app/) and the
// user's Documents directory, each with a default and an override; the
// user's state directory.
// Leaves out: every other standard folder.
#pragma once

#include <string>
#include <vector>

// The folder that holds "Zindle.app/": $ZINDLE_RESOURCES, else the first of
// resourcePlaces() that holds one (the last place when none does).
std::string homeDirectory();
std::vector<std::string> resourcePlaces();
void setHomeDirectory(const std::string& dir);

// Where the settings file lives: $ZINDLE_DOCUMENTS, else $XDG_DATA_HOME/zindle,
// else ~/.local/share/zindle. Created (with its parents) when missing.
std::string documentsDirectory();
void setDocumentsDirectory(const std::string& dir);

// Where the instrument keeps what it learns from being used (the window's
// size): $XDG_STATE_HOME/zindle, else ~/.local/state/zindle. Created (with
// its parents) when missing.
std::string stateDirectory();

// The voice settings file, "data" in the Documents directory.
constexpr const char* kSettingsFileName = "data";
std::string settingsFilePath();
