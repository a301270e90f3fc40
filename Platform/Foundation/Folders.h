// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Folders: where the instrument finds its resources and keeps its settings.
//
// Implements: the home directory (the folder that holds Zindle.app/) and the
// user's Documents directory, each with a default and an override; the
// user's state directory.
// Leaves out: every other standard folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The folder that holds "Zindle.app/": $ZINDLE_RESOURCES, else the first of
// resourcePlaces() that holds one (the last place when none does).
std::string homeDirectory();
std::vector<std::string> resourcePlaces();
void setHomeDirectory(const std::string& dir);

// Where the settings file lives: $ZINDLE_DOCUMENTS, else $XDG_CONFIG_HOME/zindle
// (~/.config/zindle by default) - or, while no settings file is there yet,
// the folder an older version kept it in, $XDG_DATA_HOME/zindle
// (~/.local/share/zindle), if one is there. Created (with its parents) when
// missing. A relative XDG_* variable is ignored, as the XDG rules say; with
// HOME unset the password database's home is used. Empty when there is no
// home at all: then settings are not kept.
std::string documentsDirectory();
// The same folder, made or not.
std::string settingsFolder();
// An empty `dir` goes back to the default.
void setDocumentsDirectory(const std::string& dir);

// Where the instrument keeps what it learns from being used (the window's
// size): $XDG_STATE_HOME/zindle, else ~/.local/state/zindle, by the same
// rules as the settings folder (empty when there is no home). Created (with
// its parents) when missing.
std::string stateDirectory();

// The voice settings file, "data" in the Documents directory.
constexpr const char* kSettingsFileName = "data";
// Its size: every byte beyond is never read.
constexpr size_t kSettingsFileBytes = 116;
std::string settingsFilePath();

// Moves a settings file left in the older folder to the new one, never
// replacing one there (another instance may have moved it first). The path
// it moved from and to ("from", "to"), or empty strings when nothing moved.
struct SettingsMove {
  std::string from, to;
};
SettingsMove moveOldSettings();
