# LineTable(project, table): opens a table of the project's line database
# (<project>.mdb in the folder the program runs in) read-only, as the task's
# current recordset, through the database plug-in. 1 when it is open; else 0
# after a log line that names the database and why. The caller closes it
# with ASCls() and then ABCls().
func LineTable(project, table)
  dec
    var r : 20, why : 255;
  enddec
  r = ABCreatePrv("LineDatabase");
  r = ABOpPrv("LineDatabase", "Data Source=" & project & ".mdb", "1");
  if (r strneq "0")
    why = ABGetErrorDescription("0");
    r = ABCls();
    pymlog("The line database ", project, ".mdb cannot be opened: ", why);
    return 0;
  endif
  r = ASPrv(table, "Select * From " & table, "3", "1");
  if (r strneq "0")
    why = ABGetErrorDescription("0");
    r = ABCls();
    pymlog("The table ", table, " of ", project, ".mdb cannot be read: ", why);
    return 0;
  endif
  return 1;
endfunc
