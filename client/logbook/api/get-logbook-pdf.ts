// GET /api/boats/{boatId}/logbook-regulatory/pdf: the month's extract.
import { openFile, type FileContent } from '../../core/api/files';
import { buildQuery } from '../../core/api/api-fetch';
import { boatPath } from './get-logbook-days';

export function getLogbookPdf(boatId: string, from: string, to: string): Promise<FileContent> {
  return openFile(`${boatPath(boatId)}/pdf?${buildQuery({ from, to })}`);
}
