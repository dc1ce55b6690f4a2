// Registers the app's component types for scene files.
#pragma once

void RegisterAppComponents();
