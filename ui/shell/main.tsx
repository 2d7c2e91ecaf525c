import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/base.css';
import './styles/app.css';
import { App } from './app/App';
import { runStartup } from './startup/startup';
import { createStartupSteps } from './startup/infrastructure';

void runStartup(
  createStartupSteps(() => {
    createRoot(document.getElementById('root')!).render(
      <StrictMode>
        <App />
      </StrictMode>,
    );
  }),
);
