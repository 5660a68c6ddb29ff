// The process-wide connection service.
//
// createGlobalQuorlink runs once while the module's static data is initialised, before any export
// can be called, and stores the service (null if it could not be created). Nothing clears or
// deletes it: it ends with the process. GetQuorlink (IQuorlink.h) hands out the same pointer.
#pragma once

class CQuorlink;

void createGlobalQuorlink();
CQuorlink* getGlobalQuorlink();
