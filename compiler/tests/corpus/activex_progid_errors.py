import sample_registry

sample_registry.write()
