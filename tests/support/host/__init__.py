"""What the host stand-in's tests share: running its command line, the plain transcription of the
live model's money rules and of the simulator's exact chain, a port for a local mail server."""
