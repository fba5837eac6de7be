# Tests of the reporter, log files, record locks and error texts.
