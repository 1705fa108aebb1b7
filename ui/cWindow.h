#pragma once

// Window placement and the enabling of a window's controls; one instance for
// the whole run, created at start-up after the file utilities.
class cWindow
{
};
