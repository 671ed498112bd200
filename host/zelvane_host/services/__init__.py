"""The host's services around the table: the session the strategy calls into,
its records, e-mail, graph, transcript and clock."""
