// Puts the engine back as it stands at launch, for tests and fuzz targets.
#pragma once

// Everything back to its process-start zero, then the defaults of AudioInit.
void resetEngine();
