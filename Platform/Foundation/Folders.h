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

#include "Failure.h"

// The folder that holds "Zindle.app/": $ZINDLE_RESOURCES, else the first of
// resourcePlaces() that holds one (the last place when none does).
std::string homeDirectory();
std::vector<std::string> resourcePlaces();
void setHomeDirectory(const std::string& dir);

// Where the settings file lives: $ZINDLE_DOCUMENTS, else $XDG_CONFIG_HOME/zindle
// (~/.config/zindle by default) - or, while no settings file is there yet,
// the folder an older version kept it in, $XDG_DATA_HOME/zindle
// (~/.local/share/zindle), if one is there. Not made here: a run that writes
// nothing leaves no folder behind (makeFolder, when a file goes in). A
// relative HOME or XDG_* variable is ignored, as the XDG rules say; with
// HOME unset (or ignored) the password database's home is used. Empty when
// there is no home at all: then settings are not kept.
std::string documentsDirectory();
// An empty `dir` goes back to the default.
void setDocumentsDirectory(const std::string& dir);

// Where the instrument keeps what it learns from being used (the window's
// size): $XDG_STATE_HOME/zindle, else ~/.local/state/zindle, by the same
// rules as the settings folder (empty when there is no home). Not made here.
std::string stateDirectory();

// Makes `dir` and its missing parents, each only this user may enter (0700,
// as the XDG rules ask), for a file about to be written into it; the home
// folder itself, or one above it, is never made: a missing home is a
// mistake that a folder made in its place would hide (the failure is then
// ENOENT, as for any missing folder).
bool makeFolder(const std::string& dir, Failure& failure);

// Where the player's voices are kept: "voices" in the folder set by
// setVoicesParent (--documents), else in $XDG_CONFIG_HOME/zindle (the
// settings folder's default, whatever folder the settings file is read from
// meanwhile). Not made here: only keeping a voice makes it. Empty when there
// is no home at all.
std::string voicesDirectory();
void setVoicesParent(const std::string& dir);

// The voice settings file, "data" in the Documents directory; empty when
// there is no Documents directory (no home at all), so that no file is ever
// read or written at a root-level "/data".
constexpr const char* kSettingsFileName = "data";
// The settings file's path, "<dir>/data", is formed in a buffer of this
// many bytes, its terminating zero included.
constexpr size_t kSettingsPathBytes = 256;
// The longest Documents folder whose settings path fits that buffer: the
// slash, the file's name and the zero take the rest.
constexpr size_t kMaxDocumentsPath = kSettingsPathBytes - 1 - std::char_traits<char>::length(kSettingsFileName) - 1;
static_assert(kMaxDocumentsPath == 250);
std::string settingsFilePath();

// Keeps the file at `path` as "<path>.bak", or "<path>.bak.2",
// "<path>.bak.3" ... when earlier ones are there: a backup is never replaced,
// whose voice may be the one to go back to. Move: what stands at `path` is
// renamed, so that `path` is free. Link: `path` stays, and the backup is a
// second name of the file it is (or a link there leads to), so that nothing
// is copied and the file is never missing. `backup` is its name, or, on a
// failure, the last name tried.
enum class Backup { Move, Link };
bool keepBackup(const std::string& path, Backup how, std::string& backup, Failure& failure);

// Moves a settings file left in the older folder to the new one, never
// replacing one there (another instance may have moved it first). The path
// it moved from and to ("from", "to"), or empty strings when nothing moved.
struct SettingsMove {
  std::string from, to;
};
SettingsMove moveOldSettings();
