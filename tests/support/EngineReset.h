// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// Puts the engine back as it stands at launch, for tests and fuzz targets.
#pragma once

// Everything back to its process-start zero, then the defaults of AudioInit.
void resetEngine();

// Frees what AudioInit made (the queue, the loaded samples) and forgets the
// device and the interruption listener, so the next test starts from nothing.
void stopEngine();
