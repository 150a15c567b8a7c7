#pragma once

// Reports a first installation once to the statistics service.
bool RegisterInstall();
