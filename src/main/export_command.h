#pragma once
// `farnook export ...`: recorded data to a LAS 2.0 or CSV file from the command line, with no window and no
// running instance needed (the database is only read, so a running instance may go on recording).
namespace farnook {

// argv[0] is "export". Returns the process exit code: 0 done, 1 the export failed, 2 a usage error.
int runExportCommand(int argc, char** argv);

}  // namespace farnook
