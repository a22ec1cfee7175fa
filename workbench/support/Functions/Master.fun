# Master(project): called by each project's master program, which the
# project's run starts. The least a run needs: it names the project in the
# log.
func Master(project)
  pymlog("Master ", project);
endfunc
