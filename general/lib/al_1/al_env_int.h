// Shared inside the environment and registry layer.
#pragma once

// Puts the process view setting back to 0 (done when the name is set).
void al_reg_view_reset();
