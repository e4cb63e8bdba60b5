/*
 * Redirects the home and XDG folders of a test into its temporary folder through environment
 * variables.
 */
#include "support/UserFolders.h"

void PointUserFoldersInto(ScopedEnvironment& environment, const TempDir& folder)
{
    environment.Set("HOME", folder.Path());
    environment.Set("XDG_CONFIG_HOME", folder.File("config"));
    environment.Set("XDG_DATA_HOME", folder.File("data"));
    environment.Set("XDG_CACHE_HOME", folder.File("cache"));
}
