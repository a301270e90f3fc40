// Folders: where the instrument finds its resources and keeps its settings.
//
// Implements: the home directory (the folder that holds Zindle.app/) and the
// user's Documents directory, each with a default and an override.
// Leaves out: every other standard folder.
#pragma once

#include <string>

// The folder that holds "Zindle.app/". Default, first that exists: $ZINDLE_RESOURCES,
// the installed share/zindle beside the binary, the source tree's Resources.
std::string homeDirectory();
void setHomeDirectory(const std::string& dir);

// Where the settings file lives: $ZINDLE_DOCUMENTS, else $XDG_DATA_HOME/zindle,
// else ~/.local/share/zindle. Created (with its parents) when missing.
std::string documentsDirectory();
void setDocumentsDirectory(const std::string& dir);
