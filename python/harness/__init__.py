"""End-to-end harness: private X and sound servers, the tuner process, and what it shows and plays."""
