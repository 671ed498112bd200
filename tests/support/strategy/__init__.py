"""What the strategy's table tests share: the plain-Python transcription of the analysis,
geometry and data file."""
